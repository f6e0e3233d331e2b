// Puts every global state holder back to its start-up value, for front ends that run the
// editor's core more than once in a process (tests, benchmarks, the fuzzer).
#pragma once

// Leaves the screen surface and the font alone; the widgets are gone afterwards.
void ResetEditorState();
