#pragma once
// The versions of the two programs, in one place: the window captions, the
// version information of the executables and the packages all take them from
// here. Only preprocessor lines, so that the resource compiler reads it too.
//
// The numeric version is major.minor.letter.0, the letter counted from a = 1:
// "0.99c" is 0.99.3.0.

#define QUILLET_VERSION_TEXT "0.99c"
#define QUILLET_VERSION_NUMBERS 0, 99, 3, 0
#define QUILLET_VERSION_DOTTED "0.99.3.0"

#define FENDREL_VERSION_TEXT "2.99c"
#define FENDREL_VERSION_NUMBERS 2, 99, 3, 0
#define FENDREL_VERSION_DOTTED "2.99.3.0"

#define KELVARIN_COMPANY "Kelvarin"
#define KELVARIN_COPYRIGHT "Copyright (C) 2026 Kelvarin"
