// A callable passed by reference: no allocation, no ownership. For parameters only.
#pragma once

#include <type_traits>
#include <utility>

namespace vxcam {

// Calls a callable through two pointers: one to the object with its type erased, one to a function
// instantiated for that type, which casts the object back. Nothing is copied, so the callable must
// outlive every call made through the reference.
template <typename Signature>
class FunctionRef;

template <typename Result, typename... Arguments>
class FunctionRef<Result(Arguments...)> {
 public:
  template <typename Callable>
  requires std::is_invocable_r_v<Result, const Callable&, Arguments...> FunctionRef(
      const Callable& callable)
      : callable_(&callable), call_(&Call<Callable>) {}

  Result operator()(Arguments... arguments) const {
    return call_(callable_, std::forward<Arguments>(arguments)...);
  }

 private:
  template <typename Callable>
  static Result Call(const void* callable, Arguments... arguments) {
    // The constructor that stored the object's address also chose this instantiation, so the cast
    // restores the right type.
    return Result((*static_cast<const Callable*>(callable))(std::forward<Arguments>(arguments)...));
  }

  const void* callable_;
  Result (*call_)(const void*, Arguments...);
};

}  // namespace vxcam
