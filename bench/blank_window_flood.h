#pragma once
/* The bare window's event-flood mode (blank_window_flood.c). */
int flood_main(const char *count);
