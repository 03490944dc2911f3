// What the processor this code runs on supports, for code that picks its vector width at run
// time.
#pragma once

// True when the processor and the operating system run AVX code (the built-in checks both).
// Checked once.
bool ProcessorRunsAvx();
