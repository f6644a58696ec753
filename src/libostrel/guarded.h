// The exported classes' rule: no exception leaves an operation.
#ifndef OSTREL_LIBOSTREL_GUARDED_H_
#define OSTREL_LIBOSTREL_GUARDED_H_

namespace ostrel {

// The operation's result, or `failure` when it throws.
template <typename Result, typename Operation>
Result Guarded(Result failure, Operation operation) {
  try {
    return operation();
  } catch (...) {
    return failure;
  }
}

}  // namespace ostrel

#endif  // OSTREL_LIBOSTREL_GUARDED_H_
