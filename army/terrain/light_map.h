// The field window's light levels (0..6 as the halos leave them), read by the terrain bands, the
// sprites and the labels.
//
// The levels are rebuilt every frame from the halo stamps of the field's light sources. The map
// remembers the stamps its levels came from (each stamp's sheet and the load of it, frame, place
// and way), so a frame whose stamps are those of the frame before finds its levels already there,
// and its version, which moves with every change of the levels, tells the kept terrain picture
// whether it has anything to compare. The levels are private: every writer goes through the
// methods below, each of which moves the version where the levels may change.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/data/buffer.h"

class CV12;

class CLightMap {
  public:
    // One halo stamp: the sheet's frame with its box's corner at (x, y), its indices written
    // (replace) or added, held at 6 (otherwise).
    struct Stamp {
        const CV12* sheet = nullptr;
        uint64_t sheetLoad = 0; // which load of the sheet
        int32_t frame = 0, x = 0, y = 0;
        bool replace = false;
        bool operator==(const Stamp&) const = default;
    };

    // The stamps of one frame, gathered while it lives; when it ends, the levels are those of its
    // stamps over a cleared map. Only BeginStamps makes one, so no frame's stamps can be left
    // unapplied.
    class Stamps {
      public:
        Stamps(const Stamps&) = delete;
        Stamps& operator=(const Stamps&) = delete;
        ~Stamps() { map_.Apply(); }
        void Add(const CV12& sheet, int frame, int x, int y, bool replace);

      private:
        friend class CLightMap;
        explicit Stamps(CLightMap& map) : map_(map) { map_.pending_.clear(); }
        CLightMap& map_;
    };

    CLightMap() = default;
    CLightMap(const CLightMap&) = delete;
    CLightMap& operator=(const CLightMap&) = delete;

    // Every level 0. 0, or -1 when the map cannot be allocated (it is then empty).
    int Resize(int width, int height);
    void Release();

    int Width() const { return map_.width; }
    int Height() const { return map_.height; }
    bool Empty() const { return !map_.buffer.data || map_.width <= 0 || map_.height <= 0; }
    // Read access for the drawing.
    operator const CByteMap&() const { return map_; }
    const uint8_t* Row(int y) const { return map_.buffer.data + static_cast<ptrdiff_t>(y) * map_.width; }
    uint8_t At(int x, int y) const { return Row(y)[x]; }
    // One level set by hand.
    void Set(int x, int y, uint8_t level);

    // A new frame's stamps over a cleared map.
    Stamps BeginStamps() { return Stamps(*this); }

    // Moves on with every change of the levels (never 0, never the same for two maps): equal
    // versions read equal levels.
    uint64_t Version() const { return version_; }

  private:
    void Apply();
    void Changed();

    CByteMap map_;
    std::vector<Stamp> kept_;    // the stamps the levels came from
    std::vector<Stamp> pending_; // the stamps of the frame being gathered
    bool keptValid_ = false;     // the levels are kept_'s stamps over a cleared map
    uint64_t version_ = 0;
};
