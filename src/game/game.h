// The one Game object: the race's presentation. It has the race (race/race.h), which its
// session (game/session.h) gives each frame's inputs, and holds what shows and sounds it: the
// window, the models, the views, the burst, the engine voices and the music, the joystick and
// the HUD. display/ adds the cameras.
#pragma once

#include <cstdint>

#include "core/types.h"
#include "game/assets.h"
#include "game/cup_race.h"
#include "game/session.h"
#include "game/time_trial.h"
#include "game/view.h"
#include "hud/hud_canvas.h"
#include "hud/standings.h"
#include "input/joystick.h"
#include "input/keys.h"
#include "input/player_controls.h"
#include "platform/window.h"
#include "race/race.h"
#include "render/model.h"
#include "render/particles.h"
#include "render/scenery.h"
#include "replay/replay.h"

class ReplaySeeker;

// How a race is set up: the same seed, options and start clock make the same race.
struct RaceSetup {
    uint32_t seed = 0;
    uint32_t options = 0; // as RaceOptionsOf gives them
    float startNow = 0;   // the clock reading the countdown starts at
    int followedVan = 0;  // the van this machine's view follows
    // A replay watched: its seeker sets the race up at the replay's start and keeps hold of it.
    ReplaySeeker* seeker = nullptr;
    const Replay* replay = nullptr;
};

struct Game {
    Game();

    Race race;             // assigned only by InstallRace
    FrameResult lastFrame; // what the race did in the last frame

    // display
    plat::Window* window = nullptr;
    bool deviceContext = false; // the window's device context was obtained

    // setup
    uint8_t active = 0;
    Options options; // the settings Game::Init was given

    // What the window shows, in order; the first view's camera is where the voices are heard.
    View views[kMostViews];
    int viewCount = 1;
    int drawnView = 0; // the view the scene is being drawn for

    Vec3 burstOrigin;
    ParticleSystem particles; // draws its chance from its own generator, never the race's

    int32_t engineSounds[kVehicleCount] = {};
    int32_t crashSound = 0;
    int32_t musicSound = -1; // negative: no music (the option is off, or no file)
    // Where the voices hear each van: the race's positions as of the end of each frame.
    Vec3 vanSounds[kVehicleCount];

    // models, in manifest order
    Model vehicleModels[kVehicleCount];
    Model wheelModel;
    Model skyDomeModel;
    Model straightStreetModel;
    Model cornerStreetModel;
    Model palmLeafModel;
    Model palmModel;
    Model kuboModel;
    Model storeModel;
    Model fenceModel;
    Model roofModel;
    Model wallModel;
    Model carabaoModel;
    Model houseModel;
    Model waterTowerModel;
    Scenery scenery; // the village's fixed pieces as lists by region, built with the track

    // input
    uint8_t keys[255] = {};
    float playerSteer = 0; // the mouse's or the joystick's, given to the race each frame
    float playerThrottle = 0;

    Joystick joystick;
    PlayerControls controls; // the mouse, the keys, the joystick and a pad: the player's van

    // HUD size "Window width": the panels are drawn at the size they show (the result board
    // is magnified still); set before Init.
    bool hudDrawnAtSize = false;
    HudCanvas hud;  // the first view's panel
    HudCanvas info; // its race information, shown when the setting is on
    HudCanvas resultBoard;
    RaceStandings standings;
    uint8_t lastPlayerVans = 0; // the vans players drove in the last frame, the first's aside

    // Players on one screen, set before Init: player n drives van n - 1 in view n - 1. Player 2
    // has WASD (then no longer player 1's); players 2 to 4 each have their own pad's reading.
    uint8_t players = 1;
    HudCanvas partnerHuds[kMostLocalPlayers - 1];          // the panels of players 2 to 4
    HudCanvas partnerInfos[kMostLocalPlayers - 1];         // and their race information
    PlayerControls partnerControls[kMostLocalPlayers - 1]; // their driving
    float partnerSteer[kMostLocalPlayers - 1] = {};
    float partnerThrottle[kMostLocalPlayers - 1] = {};
    Joystick partnerJoystick;                        // never opened: the joystick is player 1's
    bool partnerPadSeen[kMostLocalPlayers - 1] = {}; // its pad was plugged in this race
    // Player 1's pad was plugged in this race; pulled out, the computer drives the blue van.
    bool firstPadSeen = false;
    StandInDriver firstStandIn;

    // The first frame draws the whole village, so that nothing is met for the first time later.
    uint8_t sceneShownWhole = 0;

    // Test harnesses only: frames run as usual but nothing is drawn or presented, so that long
    // soaks need no rasteriser time.
    uint8_t simulateOnly = 0;

    // Replays: every race is recorded from its start; the frame that restarts it ends it, and
    // the finished replay waits in the recorder to be written after that frame.
    ReplayRecorder replayRecorder;
    ReplayHeader replayHeader; // the seed and the village of this game's races
    // The finished replays go into the player's replays folder; a harness turns that off.
    uint8_t keepReplays = 1;
    // Called with every finished replay, kept or not (the harness writes its own).
    void (*replayFinished)(const Replay& replay) = nullptr;

    // A time trial: the player alone against the ghost of the best race; set before Init.
    uint8_t timeTrial = 0;
    TrialState trial; // the records, their watch and the ghost

    // The way of playing: asked for every frame the race runs.
    RaceSession* session = nullptr;
    LocalRace localRace;
    TimeTrial timeTrialRace;
    CupRace cupRace; // a cup begun before Init races its villages in this window

    // setup and frame
    void Init(plat::Window* window, int width, int height, const Options& options);
    void LoadAssets();
    // The one way a race comes in: the village (none: no track) and the set-up make the race,
    // and everything that shows or sounds it follows: the track's scenery lists, the views'
    // cameras, the voices' positions, the HUD, the replays' head. False when the set-up does
    // not give a race (the race is then an empty one).
    bool InstallRace(const RgbImage* map, const RaceSetup& setup);
    void StartVoices(); // the engines, the music and the sound device
    // Asks the session, steps the race, records, shows and draws; the number of race frames
    // that ran.
    int Frame();
    void DrawFrame(); // every view's scene and HUD into the window
    // Milliseconds until the next frame is due (0 when it is due now).
    uint32_t MillisecondsUntilFrame() const;
    void Shutdown();

    Model& ModelFor(ModelAsset asset); // the vans' model is the blue van's

    // The race's frame shown and heard: engine pitch, crash sounds and bursts, camera, HUD.
    void Present(const FrameResult& frame);
    // The drawn models take the race's placements.
    void PlaceModels();

    // views
    // The views for the players, each on its panel; one view: the whole window.
    void SetProjection(int width, int height);
    void PlaceCameraAtStart();
    void FollowVehicle();
    View& drawingView() { return views[drawnView]; }

    // scene, for the view being drawn
    void DrawScene();

    // HUD contents, every view's panel
    void DrawHud();
    // What the race information beside a view's panel says for the van it follows.
    struct RaceInfoReadings InformationFor(int van, bool paused) const;

    // A network race (game/net_play.h) is the session while it lasts.
    struct NetPlay* netPlay = nullptr;
    // Set when the game itself ends the program (a network race that went out of step ends
    // with 3); the shell's loop stops after the frame.
    int16_t endWithCode = -1;
    // Set when a network race ended before it began (the host did not answer, or refused),
    // or a cup is over: the shell brings the launcher back instead.
    bool backToLauncher = false;

    // replays
    void RecordReplayFrame(const FrameInputs& in);
    void FinishReplay(); // writes the replay being recorded, when it has a frame
    // Writes the replay a frame finished; between frames, so that no frame encodes or writes.
    void KeepFinishedReplay();
    void KeepReplay(const Replay& replay);
};

extern Game game;
