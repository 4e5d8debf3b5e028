// The headless backend: a virtual microsecond clock that only sleeping moves, input from a
// script keyed by pump count, presents recorded as hashes, scripted message-box answers.
#include "engine/platform/headless.h"
#include "engine/platform/audio.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "engine/platform/backend.h"
#include "engine/platform/bmp_file.h"
#include "engine/platform/regular_file.h"
#include "engine/platform/scan_codes.h"
#include "engine/platform/script.h"
#include "engine/platform/text_input.h"

void PlatformForceHeadless();

namespace {

class HeadlessBackend final : public KeyMouseBackend {
  public:
    HeadlessBackend() { Reset(); }

    void Reset() {
        clockUs_.store(0);
        ReleaseKeysAndButtons();
        mouseX_ = mouseY_ = 0;
        wheel_ = 0;
        padPresent_ = false;
        std::memset(padButtons_, 0, sizeof padButtons_);
        dpad_ = 0;
        hat_ = -1;
        stickX_ = stickY_ = 0;
        touches_.clear();
        tappedTouches_.clear();
        touchFreeAtPump_ = true;
        text_.clear();
        answers_.clear();
        events_.clear();
        next_ = 0;
        pumps_ = 0;
        closed_ = false;
        closeAtEnd_ = false;
        running_ = false;
        hashes_.clear();
        last_.clear();
        boxes_.clear();
        cursorShown_ = true;
        shotPath_.clear();
        loadError_.clear();
        windowActive_ = true;
    }

    // Loads the script named by the environment, once, when the program runs headless by it.
    void LoadFromEnvironment() {
        if (const char* dir = std::getenv("MG3_DUMP_DIR")) dumpDir_ = dir;
        std::string path = PlatformScriptPath();
        if (path.empty()) return;
        // Test machinery: a watcher tells a frozen run from a slow one by the pump count kept in
        // this file (four bytes, little-endian, rewritten at every pump).
        if (const char* progress = std::getenv("MG3_PROGRESS")) {
            progressFd_ = ::open(progress, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (progressFd_ < 0)
                std::fprintf(stderr, "morvelgrisk3: cannot write the progress file %s\n", progress);
            ReportProgress();
        }
        std::string text, why;
        if (ReadRegularFile(path, kScriptSizeLimit, text, &why) != 0) {
            loadError_ = "cannot read the input script \"" + path + "\": " + why;
            closed_ = true;
            return;
        }
        if (LoadScript(text, &why) != 0) {
            loadError_ = "input script \"" + path + "\": " + why;
            closed_ = true;
        }
    }

    int LoadScript(const std::string& text, std::string* error) {
        std::vector<ScriptEvent> events;
        if (!ParseScript(text, &events, error)) return -1;
        events_ = std::move(events);
        next_ = 0;
        closeAtEnd_ = true;
        // Events at pump 0 (answers for boxes shown before the window exists) apply at once.
        ApplyDue(0);
        return 0;
    }

    int ApplyNow(const std::string& line, std::string* error) {
        ScriptEvent ev;
        if (!ParseScriptEvent(line, &ev, error)) return -1;
        Apply(ev);
        return 0;
    }

    int Init(bool, const std::string&) override {
        if (!loadError_.empty()) {
            std::fprintf(stderr, "morvelgrisk3: %s\n", loadError_.c_str());
            return -1;
        }
        running_ = true;
        return 0;
    }
    void End() override { running_ = false; }

    int Present(const uint16_t* pixels) override {
        if (!pixels) return -1;
        last_.resize(size_t(kPresentWidth) * kPresentHeight);
        hashes_.push_back(CopyAndHashPixels(last_.data(), pixels, last_.size()));
        if (!shotPath_.empty()) {
            // A scripted shot that cannot be written would otherwise fail unseen.
            if (WriteBmp24(shotPath_.c_str(), pixels, kPresentWidth, 0, 0, kPresentWidth, kPresentHeight) !=
                0)
                std::fprintf(stderr, "morvelgrisk3: the scripted shot could not be written to %s\n",
                             shotPath_.c_str());
            shotPath_.clear();
        }
        if (!dumpDir_.empty()) {
            char name[64];
            std::snprintf(name, sizeof name, "/frame_%06zu.bmp", hashes_.size());
            WriteBmp24((dumpDir_ + name).c_str(), pixels, kPresentWidth, 0, 0, kPresentWidth, kPresentHeight);
        }
        return 0;
    }

    // As the real window's pump: the pump that takes a focus loss returns; one that begins in
    // the background holds, counting pumps and applying the script's events (a close ends it),
    // until the focus comes back, so the game stands still between the two.
    int Pump() override {
        if (closed_) return -1;
        const bool wasActive = windowActive_;
        if (StepPump() != 0) return -1;
        // Without a script nothing could bring the focus back: then it does not wait.
        while (!windowActive_ && !wasActive && (closeAtEnd_ || next_ < events_.size()))
            if (StepPump() != 0) return -1;
        return 0;
    }
    int Drain() override { return closed_ ? -1 : 0; }

    uint32_t Milliseconds() override { return uint32_t(clockUs_.load() / 1000) & 0x7fffffffu; }
    int64_t Microseconds() override { return clockUs_.load(); }
    void SleepMs(uint32_t ms) override {
        clockUs_.fetch_add(int64_t(ms) * 1000);
        AdvanceSilentAudio(ms); // sounds play out on the virtual clock too
        std::this_thread::yield();
    }
    void ShowCursor(int show) override { cursorShown_ = show != 0; }
    bool WindowActive() override { return windowActive_; }
    int TouchCount() override { return int(Touches().size() / 2); }
    int TouchPoint(int i, int32_t* x, int32_t* y) override {
        if (i < 0 || i >= TouchCount()) return -1;
        if (x) *x = Touches()[size_t(i) * 2];
        if (y) *y = Touches()[size_t(i) * 2 + 1];
        return 0;
    }
    int PadRaw(PadRawState* out) override {
        if (!padPresent_) return -1;
        PadRawState s;
        s.x = stickX_;
        s.y = stickY_;
        s.pov = PovNow();
        std::memcpy(s.buttons, padButtons_, sizeof s.buttons);
        *out = s;
        return 0;
    }
    uint32_t PadButtons() override {
        PadRawState s;
        return PadRaw(&s) == 0 ? PadButtonsFromRaw(s) : 0;
    }
    void PadStick(int32_t* x, int32_t* y) override {
        if (x) *x = padPresent_ ? stickX_ : 0;
        if (y) *y = padPresent_ ? stickY_ : 0;
    }
    void TextInput(bool) override {}
    std::string TakeText() override {
        std::string t;
        t.swap(text_);
        return t;
    }
    std::string Composition(int* caret) override {
        if (caret) *caret = 0;
        return std::string();
    }
    BoxAnswer MessageBox(const std::string& text, const std::string& caption, BoxButtons buttons,
                         BoxIcon) override {
        BoxAnswer a = DefaultBoxAnswer(buttons);
        if (!answers_.empty()) {
            a = answers_.front();
            answers_.pop_front();
        }
        static const char* const kNames[] = {"ok", "cancel", "yes", "no"};
        std::fprintf(stderr, "[message box] %s: %s -> %s\n", caption.c_str(), text.c_str(), kNames[int(a)]);
        boxes_.push_back({caption, text, buttons, a});
        return a;
    }

    uint32_t pumps_ = 0;
    std::atomic<int64_t> clockUs_{0};
    std::vector<uint64_t> hashes_;
    std::vector<uint16_t> last_;
    std::vector<HeadlessBoxRecord> boxes_;
    bool cursorShown_ = true;

  private:
    const std::vector<int32_t>& Touches() const {
        return tappedTouches_.size() > touches_.size() ? tappedTouches_ : touches_;
    }

    uint32_t PovNow() const {
        if (hat_ >= 0) return uint32_t(hat_);
        // Directions held on the d-pad: up 1, right 2, down 4, left 8.
        static const int32_t kPov[16] = {-1,    0,     9000, 4500, 18000, -1,    13500, 9000,
                                         27000, 31500, -1,   0,    22500, 27000, 18000, -1};
        int32_t p = kPov[dpad_ & 15];
        return p < 0 ? ~0u : uint32_t(p);
    }

    // One pump of the script: the latches of the last one let go, then this one's events.
    int StepPump() {
        ++pumps_;
        ReportProgress();
        ClearLatches();
        tappedTouches_.clear();
        touchFreeAtPump_ = touches_.empty();
        inPump_ = true;
        ApplyDue(pumps_);
        inPump_ = false;
        if (closed_) return -1;
        if (closeAtEnd_ && next_ >= events_.size() && (events_.empty() || pumps_ > events_.back().pump)) {
            closed_ = true;
            return -1;
        }
        return 0;
    }

    void ReportProgress() {
        if (progressFd_ < 0) return;
        const uint8_t bytes[4] = {uint8_t(pumps_), uint8_t(pumps_ >> 8), uint8_t(pumps_ >> 16),
                                  uint8_t(pumps_ >> 24)};
        if (::pwrite(progressFd_, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
            ::close(progressFd_);
            progressFd_ = -1;
        }
    }

    void ApplyDue(uint32_t count) {
        while (next_ < events_.size() && events_[next_].pump <= count)
            Apply(events_[next_++]);
    }

    void Apply(const ScriptEvent& e) {
        using K = ScriptEvent::Kind;
        switch (e.kind) {
        case K::Key:
            SetKey(e.a & 255, e.down, inPump_);
            if (e.down) DeliverTextInputKey(e.a & 255, keys_[scan::LeftShift] || keys_[scan::RightShift]);
            break;
        case K::Mouse:
            mouseX_ = e.a;
            mouseY_ = e.b;
            break;
        case K::Button: {
            SetButtons(e.a == 0 ? kMouseLeft : kMouseRight, e.down, inPump_);
            break;
        }
        case K::Wheel:
            wheel_ += e.a;
            break;
        case K::PadButton:
            padPresent_ = true;
            if (e.a < 12)
                padButtons_[e.a] = e.down;
            else {
                int bit = 1 << (e.a - 16);
                dpad_ = e.down ? (dpad_ | bit) : (dpad_ & ~bit);
            }
            break;
        case K::PadHat:
            padPresent_ = true;
            hat_ = e.a;
            break;
        case K::Stick:
            padPresent_ = true;
            stickX_ = e.a;
            stickY_ = e.b;
            break;
        case K::Touch:
            // A touch that began in this pump and is gone again reads as touched until the next
            // pump.
            if (inPump_ && touchFreeAtPump_ && touches_.size() > tappedTouches_.size())
                tappedTouches_ = touches_;
            touches_ = e.points;
            break;
        case K::Text:
            text_ += e.text;
            DeliverTextInputCommit(e.text.c_str());
            break;
        case K::Compose:
            DeliverTextInputComposition(e.text.c_str(), e.a);
            break;
        case K::Focus:
            windowActive_ = e.down;
            if (!e.down) {
                ReleaseKeysAndButtons();
                touches_.clear();
                tappedTouches_.clear();
            }
            break;
        case K::Answer: {
            static const BoxAnswer kMap[] = {BoxAnswer::Ok, BoxAnswer::Cancel, BoxAnswer::Yes, BoxAnswer::No};
            answers_.push_back(kMap[e.a & 3]);
            break;
        }
        case K::Close:
            closed_ = true;
            break;
        case K::Shot:
            shotPath_ = e.text;
            break;
        }
    }

    bool padPresent_ = false;
    uint8_t padButtons_[12];
    int dpad_ = 0;
    int32_t hat_ = -1;
    int32_t stickX_ = 0, stickY_ = 0;
    std::vector<int32_t> touches_;
    std::vector<int32_t> tappedTouches_; // the most points down at once since the last pump
    bool touchFreeAtPump_ = true;        // no point was down as this pump began
    bool inPump_ = false; // applying a pump's events: presses latch (not for events applied directly)
    std::string text_;
    std::deque<BoxAnswer> answers_;
    std::vector<ScriptEvent> events_;
    size_t next_ = 0;
    bool closed_ = false;
    bool closeAtEnd_ = false;
    bool running_ = false;
    std::string shotPath_;
    std::string dumpDir_;
    std::string loadError_;
    bool windowActive_ = true;
    int progressFd_ = -1; // the progress file (MG3_PROGRESS), for the lifetime of the process
};

HeadlessBackend* Instance() {
    static HeadlessBackend* instance = new HeadlessBackend; // lives for the whole process
    return instance;
}

} // namespace

PlatformBackend* MakeHeadlessBackend() {
    static bool loaded = false;
    HeadlessBackend* b = Instance();
    if (!loaded) {
        loaded = true;
        b->LoadFromEnvironment();
    }
    return b;
}

namespace {
// Copies the pixels (when target is given) and hashes them in the same pass: four independent
// lanes over 64-bit words so the multiplies overlap, then the lanes and the tail folded together.
uint64_t CopyAndHash(uint16_t* target, const uint16_t* pixels, size_t count) {
    constexpr uint64_t kPrime = 0x100000001b3ull;
    uint64_t lane[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9e3779b97f4a7c15ull,
                        0xc2b2ae3d27d4eb4full};
    const size_t blocks = count / 16;
    for (size_t i = 0; i < blocks; ++i) {
        uint64_t w[4];
        std::memcpy(w, pixels + i * 16, 32);
        if (target) std::memcpy(target + i * 16, w, 32);
        for (int k = 0; k < 4; ++k) {
            lane[k] = (lane[k] ^ w[k]) * kPrime;
            lane[k] ^= lane[k] >> 29;
        }
    }
    uint64_t h = count;
    for (int k = 0; k < 4; ++k)
        h = (h ^ lane[k]) * kPrime;
    for (size_t i = blocks * 16; i < count; ++i) {
        if (target) target[i] = pixels[i];
        h = (h ^ pixels[i]) * kPrime;
    }
    return h ^ (h >> 32);
}
} // namespace

uint64_t HashPixels(const uint16_t* pixels, size_t count) {
    return CopyAndHash(nullptr, pixels, count);
}
uint64_t CopyAndHashPixels(uint16_t* target, const uint16_t* pixels, size_t count) {
    return CopyAndHash(target, pixels, count);
}

void HeadlessReset() {
    PlatformForceHeadless();
    MakeHeadlessBackend(); // the environment's script (if any) is read once and then replaced
    ResetTextInputs();
    Instance()->Reset();
}

int HeadlessLoadScript(const std::string& text, std::string* error) {
    return Instance()->LoadScript(text, error);
}
int HeadlessApply(const std::string& event, std::string* error) {
    return Instance()->ApplyNow(event, error);
}
uint32_t HeadlessPumpCount() {
    return Instance()->pumps_;
}
int64_t HeadlessClockUs() {
    return Instance()->clockUs_.load();
}
void HeadlessSetClockUs(int64_t us) {
    Instance()->clockUs_.store(us);
}
void HeadlessAdvanceClockUs(int64_t us) {
    Instance()->clockUs_.fetch_add(us);
}
std::vector<uint64_t> HeadlessPresentHashes() {
    return Instance()->hashes_;
}
std::vector<uint16_t> HeadlessLastPresent() {
    return Instance()->last_;
}
int HeadlessDumpLastPresent(const char* path) {
    const auto& last = Instance()->last_;
    if (last.empty()) return -1;
    return WriteBmp24(path, last.data(), kPresentWidth, 0, 0, kPresentWidth, kPresentHeight);
}
std::vector<HeadlessBoxRecord> HeadlessMessageBoxes() {
    return Instance()->boxes_;
}
bool HeadlessCursorShown() {
    return Instance()->cursorShown_;
}
