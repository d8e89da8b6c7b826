#pragma once

namespace settings {

// Which set of stored settings and job-list fields a program keeps: the
// BladeEnc front-end's or the LAME one's.
enum class Program { Fendrel, Quillet };

}  // namespace settings
