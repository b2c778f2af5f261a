// The media folder beside the executable and the paths of the files in it.
#pragma once

constexpr int kPathCapacity = 260;

// "<folder of the executable>\media\<name>" with this system's separator. Returns false, with
// an empty result, when the path does not fit in 260 characters.
bool MakeMediaPath(char* out, const char* name);
bool MakeMediaPathInPlace(char* buffer);
// The media path of the icon with this resource id ("icon107.ico").
bool MakeIconPath(char* out, int iconId);
