// The command line: each argument is one option, "/" and "-" before the letter optional.
#pragma once

// Stores the options in settings, printing the introduction and a line for each option taken.
// Ends the program itself: with no argument after the information screens (status 255), and at
// the help option after the pages and the usage text (status 0).
void app_parse_options(int argc, char** argv);
