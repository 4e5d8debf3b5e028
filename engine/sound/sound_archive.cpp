// The sound code's own archive reader: every source opens the named archive
// with a reader of its own, so sounds never depend on which archive the main
// thread has open, and the title's loading worker shares no reader state.
#include "engine/data/le7_archive.h"
#include "engine/sound/sound.h"

namespace {

class CLe7SoundSource : public CSoundSource {
  public:
    bool Open(const char* archiveName) { return reader_.Open(ArchivePath(archiveName)) == 0; }
    bool Exists(const char* path) override { return ArchiveEntryExists(reader_, path) != nullptr; }
    bool Read(const char* path, std::vector<uint8_t>* out) override {
        if (!path) return false;
        CBuffer buffer;
        if (reader_.Load(path, buffer) != 0 || !buffer.data) return false;
        out->assign(buffer.data, buffer.data + buffer.size);
        return true;
    }

  private:
    Le7Reader reader_;
};

} // namespace

std::unique_ptr<CSoundSource> OpenLe7SoundSource(const char* archiveName) {
    if (!archiveName || !*archiveName) return nullptr;
    auto source = std::make_unique<CLe7SoundSource>();
    if (!source->Open(archiveName)) return nullptr;
    return source;
}
