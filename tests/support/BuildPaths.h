#pragma once

// Where this build put the files and programs the tests open. Each program
// defines the ones it is given in CMake (nv_build_paths); sourceDir comes with
// the common test main.
namespace BuildPaths {
extern const char sourceDir[];       // the checkout
extern const char testBinaryDir[];   // test_app's build folder
extern const char nuvarelProgram[];
extern const char checkstoreProgram[];
extern const char saveKilledAtSync[];
extern const char buildDir[];        // the build folder (cmake --install reads it)
extern const char cmakeProgram[];
extern const char quorvaneStandIn[];
extern const char quorvaneNoEntry[];
extern const char quorvaneMarking[];  // the stand-in leaving a mark when loaded
extern const char relvaneLibrary[];
extern const char reporterStandIn[];
extern const char consoleStandIn[];
extern const char runOnDisplay[];
extern const char vfwcamProgram[];
extern const char markingPlugin[];   // a platform plugin that leaves a mark when loaded
extern const char markingTheme[];    // the same as a platform theme ("marking")
extern const char panelStandIn[];    // a dock window holding a panel's strut
extern const char pluginFoldersProbe[];  // checks the plugin folders and prints what Qt ends with
}
