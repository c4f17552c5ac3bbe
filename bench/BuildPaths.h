#pragma once

// Where this build put the programs and files the bench opens (CMake's
// nv_build_paths defines them).
namespace BuildPaths {
extern const char benchDir[];        // the bench's build folder, with its stores
extern const char nuvarelProgram[];
extern const char bareWindow[];
extern const char bareMenu[];
extern const char bareTask[];
extern const char shownProbe[];
}
