// The game's own sin, cos, atan2 and hypot. The C libraries of the two builds round these
// differently in the last bit, and a race is chaotic enough that one bit becomes a different
// winner; these use only IEEE arithmetic and the square root, so every build gets the same.
#pragma once

float SinF(float x);
float CosF(float x);
float Atan2F(float y, float x);
float HypotF(float x, float y);
