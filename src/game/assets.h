// The asset manifest: every model and texture file the game loads by name, in load order.
// The game, the race harness and the map checker read the same table.
#pragma once

#include "race/race.h"

// The models the scene draws, in the order the game loads them (and numbers their lists).
enum class ModelAsset : int8_t {
    SkyDome,
    CornerStreet,
    StraightStreet,
    Van,
    Wheel,
    Kubo,
    Wall,
    Fence,
    Store,
    Carabao,
    House,
    WaterTower,
    Roof,
    Palm,
    PalmLeaf,
};
constexpr int kModelAssetCount = 15;

struct ModelFile {
    ModelAsset model;
    const char* file;
    RaceShape shape; // the race's footprint read from the same file, None when only drawn
};

inline constexpr ModelFile kModelFiles[kModelAssetCount] = {
    {ModelAsset::SkyDome, "skyDome.a3f", RaceShape::None},
    {ModelAsset::CornerStreet, "lstreet.a3f", RaceShape::None},
    {ModelAsset::StraightStreet, "sstreet.a3f", RaceShape::None},
    {ModelAsset::Van, "trolvan.a3f", RaceShape::Van},
    {ModelAsset::Wheel, "wheel.a3f", RaceShape::None},
    {ModelAsset::Kubo, "kubo.a3f", RaceShape::Kubo},
    {ModelAsset::Wall, "wall.a3f", RaceShape::Wall},
    {ModelAsset::Fence, "fence.a3f", RaceShape::Fence},
    {ModelAsset::Store, "store.a3f", RaceShape::Store},
    {ModelAsset::Carabao, "carabao.a3f", RaceShape::Carabao},
    {ModelAsset::House, "house.a3f", RaceShape::House},
    {ModelAsset::WaterTower, "watertower.a3f", RaceShape::WaterTower},
    {ModelAsset::Roof, "roof.a3f", RaceShape::Roof},
    {ModelAsset::Palm, "palm.a3f", RaceShape::Palm},
    {ModelAsset::PalmLeaf, "palmleaf.a3f", RaceShape::None},
};

// The computer vans share the blue van's model with a paint of their own; the blue van
// keeps the texture its model names.
inline constexpr const char* kVanTextures[kVehicleCount] = {nullptr, "trolva2.bmp", "trolva3.bmp",
                                                            "trolva4.bmp"};

inline constexpr const char* kMapFile = "map.bmp";
// Each van its own engine.
inline constexpr const char* kEngineSoundFiles[kVehicleCount] = {"trol.wav", "trol1.wav",
                                                                 "trol2.wav", "trol3.wav"};
inline constexpr const char* kCrashSoundFile = "crash.wav";
inline constexpr const char* kMusicFile = "music.wav";

// The race's footprints from the files of the manifest. False when the van's own is missing
// (then no van collides with anything).
inline bool LoadRaceShapes(Race& race) {
    bool van = false;
    for (const ModelFile& entry : kModelFiles) {
        if (entry.shape != RaceShape::None) {
            const bool loaded = race.LoadShape(entry.shape, entry.file);
            van = van || (entry.shape == RaceShape::Van && loaded);
        }
    }
    return van;
}
