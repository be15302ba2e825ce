#pragma once

namespace kiln::core {

// Ends a program's main with `code`. In address-sanitizer builds the leak check runs here,
// while the program still stands, instead of in the sanitizer's own handler at exit: a leak
// still ends the process with the sanitizer's report and exit code, but when the checker's
// thread tracer itself crashes (it now and then does as a busy process stops its threads)
// after no leak was found, the run keeps its own exit code and says so, instead of failing
// as if the program had. Elsewhere it returns `code`.
int FinishProcess(int code);

}  // namespace kiln::core
