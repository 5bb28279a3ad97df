// The fixed texts of the information screens, one entry per printed line.
#pragma once

extern const char* const INTRO_TEXT[7];
extern const char* const TECHNIQUE_PAGE_TEXT[4];
extern const char* const MIXER_PAGE_TEXT[22];
extern const char* const CONNECTION_PAGE_TEXT[9];
extern const char* const USAGE_TEXT[12];
