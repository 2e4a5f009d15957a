// SPDX-License-Identifier: GPL-2.0-or-later
// The asset vocabulary: every picture, sound and music track by catalogue
// index. Animation code adds frame numbers to the first index of a run, so
// the order here is load-bearing.
#pragma once

// Gives pictures, sounds and music tracks the fixed numbers that the path tables and the media
// loaders share. Set-up walks each index from 0 up to the count, takes the path in that slot and
// stores the loaded picture in the same slot of images. A number, its table entry and its loaded
// asset therefore have to move together. Some names are only the start of a run, whose later
// members are reached by adding a frame, player or facing.
enum ImageId {
    // Must stay first: setup_media draws it as soon as index 0 is loaded, as the backdrop for the
    // rest of the loading. It is also the one picture load_image gives no white colour key.
    IMG_LOADING = 0,
    // Must directly follow the backdrop: from index 1 on, each load is followed by
    // loading_blink_step, which needs this picture's size.
    IMG_LOADING_TEXT = 1,
    IMG_PRESS_A_KEY = 2,
    IMG_TITLE = 3,
    IMG_ONE_PLAYER = 4,
    IMG_TWO_PLAYERS = 5,
    IMG_OPTIONS = 6,
    IMG_QUIT = 7,
    IMG_ARROW0 = 8,            // 8..10
    IMG_STARFIELD = 11,
    IMG_TUX_L0 = 12,           // 12..19
    IMG_TUX_R0 = 20,           // 20..27
    IMG_TUX_FALL0 = 28,        // 28..29
    IMG_TUX_LFLAG = 30,
    IMG_TUX_RFLAG = 31,
    IMG_UFO_LFT00 = 32,        // 32..43
    IMG_UFO_CTR00 = 44,        // 44..55
    // A name inside the run above, 44 + 5, not a run of its own.
    IMG_UFO_CTR05 = 49,
    IMG_UFO_RGT00 = 56,        // 56..67
    IMG_UFO_BEAM0 = 68,        // 68..71
    IMG_MUTANT0 = 72,          // 72..73
    IMG_POD0 = 74,             // 74..76
    IMG_SWARMER = 77,
    IMG_BOMBER = 78,
    IMG_BOMBER_BULGE0 = 79,
    IMG_BOMBER_BULGE1 = 80,
    IMG_MINE = 81,
    IMG_MINE_FLASH = 82,
    IMG_MINE_POP = 83,
    IMG_BAITER0 = 84,          // 84..88
    IMG_BOSS00 = 89,           // 89..100
    IMG_BOSS_HURT = 101,
    IMG_BOSS_FLAME1 = 102,     // 102..104
    IMG_BULLET0 = 105,         // 105..109
    IMG_LAND_LEFT = 110,
    IMG_LAND_CENTER = 111,
    IMG_LAND_RIGHT = 112,
    // Player 1 with facing 1 gives 113 + 2 + 1 = 116, which is IMG_SHIP_RIGHT2.
    IMG_SHIP_LEFT = 113,       // + 2 x player + facing
    IMG_SHIP_RIGHT = 114,
    IMG_SHIP_LEFT2 = 115,
    IMG_SHIP_RIGHT2 = 116,
    IMG_SHIP_LEFT_DYING = 117, // + facing
    IMG_SHIP_RIGHT_DYING = 118,
    IMG_SHIP_WIN0 = 119,       // 119..121
    IMG_DISCO1 = 122,          // 122..123
    IMG_FLAME_LEFT0 = 124,     // 124..125
    IMG_FLAME_RIGHT0 = 126,    // 126..127
    IMG_LASERS = 128,
    IMG_STATUS_AREA = 129,
    IMG_MAP_LAND = 130,
    IMG_MAP_PENG = 131,
    IMG_MAP_ALERT = 132,
    IMG_MAP_UFO = 133,         // + EnemyKind, 133..140
    // Also the last slot of the run above: kind 7 gives 133 + 7 = 140.
    IMG_MAP_BOSS = 140,
    IMG_MAP_SHIP = 141,
    IMG_SHIPS = 142,           // + player
    IMG_SHIPS2 = 143,
    IMG_SMART_BOMB = 144,
    IMG_MSG_GET_READY = 145,
    IMG_MSG_IN_TROUBLE = 146,
    IMG_MSG_MUTATED = 147,
    IMG_MSG_CATCH = 148,
    IMG_MSG_DROPPED = 149,
    IMG_MSG_SAVED = 150,
    IMG_MSG_SHOT = 151,
    IMG_MSG_PLANET_DESTROYED = 152,
    IMG_LEVEL_BONUS = 153,
    IMG_NO_BONUS = 154,
    IMG_GAME_OVER = 155,
    IMG_NUMBERS = 156,
    IMG_POINTS_100 = 157,
    IMG_POINTS_150 = 158,
    IMG_POINTS_200 = 159,
    IMG_POINTS_250 = 160,
    IMG_POINTS_1000 = 161,
    IMG_CIRCLE = 162,
    IMG_OPTION_TEXT = 163,
    // One past the last index, 163 + 1. It is written by hand, so a new picture must raise it: it
    // sizes images and bounds the loading loop.
    IMAGE_COUNT = 164
};

enum SoundId {
    SND_SELECT = 0,
    SND_CONFIRM = 1,
    SND_IMPATIENCE = 2,
    SND_THRUST = 3,
    SND_LASER = 4,
    SND_SMARTBOMB = 5,
    SND_ONEUP = 6,
    SND_DIE1 = 7,              // 7..8, + rand() % 2
    SND_DIE2 = 8,
    SND_MATERIALIZE = 9,
    SND_CAPTURE = 10,
    SND_SAVE = 11,
    SND_DROP0 = 12,            // 12..14, + rand() % 3
    SND_DROP1 = 13,
    SND_DROP2 = 14,
    SND_KILL = 15,
    SND_SPLAT = 16,
    SND_MUTATE = 17,
    SND_EXPLODE = 18,
    SND_SWARMERS = 19,
    SND_BAITER = 20,
    SND_BULLET = 21,
    SND_BOSS_INTRO = 22,
    SND_BOSS_SUCCESS1 = 23,    // 23..25, + rand() % 3
    SND_BOSS_SUCCESS2 = 24,
    SND_BOSS_SUCCESS3 = 25,
    SND_BOSS_SHOOT = 26,
    SND_BOSS_MINE = 27,
    SND_BOSS_HURT = 28,
    SND_BOSS_LOW = 29,
    SND_BOSS_DIE = 30,
    SND_PLANET_DEATH = 31,
    SND_GAMEOVER_DARN = 32,    // 32..34, + rand() % 3
    SND_GAMEOVER_FINISH = 33,
    SND_GAMEOVER_LOSE = 34,
    SND_PAUSE = 35,
    SND_KEYCLICK = 36,
    SOUND_COUNT = 37
};

enum MusicTrack {
    MUSIC_ROTATION0 = 0,       // 0..4: the in-game rotation, picked by rand() % 5
    // Equal to MUSIC_TITLE without a clash: this is a count, and rand() % 5 gives at most 4.
    MUSIC_ROTATION_COUNT = 5,
    MUSIC_TITLE = 5,
    MUSIC_OPTIONS = 6,
    MUSIC_BOSS = 7,
    MUSIC_CALM_BOSS = 8,
    MUSIC_COUNT = 9
};

// Paths relative to the working directory ("data/images/...").
extern const char* const IMAGE_PATHS[IMAGE_COUNT];
// Entry i must be the file for sound i, since load_sound passes it on by index; a file that fails
// to load ends the program.
extern const char* const SOUND_PATHS[SOUND_COUNT];
extern const char* const MUSIC_PATHS[MUSIC_COUNT];

// Paths relative to data/images, data/sounds and data/music, for the asset
// tool, which writes the tree.
const char* image_relative_path(int image);
const char* sound_relative_path(int sound);
const char* music_relative_path(int track);
