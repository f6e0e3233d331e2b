#include "objects/KindTable.h"

#include <array>

#include "objects/Ant.h"
#include "objects/Apple.h"
#include "objects/Bird.h"
#include "objects/Cherry.h"
#include "objects/Crystal.h"
#include "objects/Drop.h"
#include "objects/Spider.h"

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
constexpr std::array<KindRow, 7> kKinds = {{
    {0, &spiderKind, "pająk", 0x8ACE, 4, {7, 0x9670, 0, 4}},
    {2, &appleKind, "jabłko", 0x8BBB, 3, {7, 0x9EF6, 11, 4}},
    {3, &cherryKind, "wisienka", 0x8C33, 3, {7, 0x9F34, 15, 4}},
    {5, &dropKind, "kropla", 0x8CA8, 5, {7, 0x976E, 10, 1}},
    {6, &antKind, "mrówka", 0x8EAF, 8, {7, 0xA745, 8, 2}},
    {8, &birdKind, "ptak", 0x8D66, 7, {7, 0xAD1E, 4, 4}},
    {12, &crystalKind, "kryształ", 0x908F, 3, {6, 0xBF91, 19, 4}},
}};

constexpr std::array<SpriteLoad, kKinds.size()> SpriteLoadsOf(const std::array<KindRow, 7>& kinds) {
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
