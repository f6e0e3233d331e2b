#include "objects/KindTable.h"

#include <array>

#include "objects/Ant.h"
#include "objects/Apple.h"
#include "objects/Bird.h"
#include "objects/Cherry.h"
#include "objects/Crystal.h"
#include "objects/Drop.h"
#include "objects/Spider.h"
#include "rom/CartridgeLayout.h"

namespace {
// The one instance of each kind; they hold no state.
extern const Spider spiderKind;
extern const Apple appleKind;
extern const Cherry cherryKind;
extern const Drop dropKind;
extern const Ant antKind;
extern const Bird birdKind;
extern const Crystal crystalKind;

// Constant-initialised, so the kinds may look themselves up while they are constructed.
// The numbers come from the cartridge's layout; what is added here is the kind's behaviour and name.
constexpr KindRow Row(int code, const Enemy* kind, const char* name) {
    const layout::KindLayout& at = *layout::KindLayoutFor(code);
    return {code, kind, name, at.base, at.recordSize, {at.spriteBank, at.spriteAddress, at.spriteFirst, at.spriteCount}};
}
constexpr std::array<KindRow, layout::kObjectKinds.size()> kKinds = {{
    Row(0, &spiderKind, "pająk"),
    Row(2, &appleKind, "jabłko"),
    Row(3, &cherryKind, "wisienka"),
    Row(5, &dropKind, "kropla"),
    Row(6, &antKind, "mrówka"),
    Row(8, &birdKind, "ptak"),
    Row(12, &crystalKind, "kryształ"),
}};

constexpr std::array<SpriteLoad, kKinds.size()> SpriteLoadsOf(const std::array<KindRow, kKinds.size()>& kinds) {
    std::array<SpriteLoad, kKinds.size()> loads{};
    for (size_t i = 0; i < kinds.size(); ++i) loads[i] = kinds[i].sprites;
    return loads;
}
constinit const std::array<SpriteLoad, kKinds.size()> kSpriteLoads = SpriteLoadsOf(kKinds);

const Spider spiderKind;
const Apple appleKind;
const Cherry cherryKind;
const Drop dropKind;
const Ant antKind;
const Bird birdKind;
const Crystal crystalKind;
}  // namespace

std::span<const KindRow> ObjectKinds() { return kKinds; }

const KindRow* KindRowForCode(int code) {
    for (const KindRow& row : kKinds) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

const Enemy* KindForCode(int code) {
    const KindRow* row = KindRowForCode(code);
    return row ? row->kind : nullptr;
}

std::span<const SpriteLoad> KindSpriteLoads() { return kSpriteLoads; }
