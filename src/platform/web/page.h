// What the web back end asks of the page's document: implemented in page.js.
#pragma once

#include <cstdint>

extern "C" {
void trolvan_show_title_picture(const uint8_t* rgb, int width, int height);
void trolvan_show_launcher(bool shown);
int trolvan_open_gl_canvas(int width, int height);
void trolvan_add_menu_button(const char* text, int command, bool picksFile);
void trolvan_open_in_page(const char* path);
void trolvan_message_line(const char* caption, const char* text);
void trolvan_ended(int exitCode);
// WebAudio: whether the browser has it; starting it with `ahead` blocks of `frames` stereo
// frames filled (block: where trolvan_fill_sound writes each), false when it cannot start.
bool trolvan_audio_available();
int trolvan_audio_start(const int16_t* block, int frames, int rate, int ahead);
void trolvan_audio_stop();
void trolvan_font_extents(const char* css, double* out);
int trolvan_draw_glyph(const char* css, double em, int character, int* metrics, uint8_t* mask,
                       int capacity);
}
