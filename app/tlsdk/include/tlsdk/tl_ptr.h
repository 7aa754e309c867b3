// The public/private split of the framework classes: a public class holds nothing but its private
// part, which holds the state and a pointer back to its public object.
#pragma once

namespace tlsdk {

namespace internal {

// Base of every private part (named after its public class with the suffix Private).
class TLDPtr {
 public:
  virtual ~TLDPtr() = default;
};

}  // namespace internal

// Base of every public framework class. Owns its private part.
class TLQPtr {
 public:
  TLQPtr(const TLQPtr&) = delete;
  TLQPtr& operator=(const TLQPtr&) = delete;
  virtual ~TLQPtr() { delete d_; }

 protected:
  // Takes the private part; the private part's back pointer is set by its own constructor, which
  // receives the public object.
  explicit TLQPtr(internal::TLDPtr* d) : d_(d) {}

  // The private part as the public class's own private type.
  template <class Private>
  Private* d_func() const {
    return static_cast<Private*>(d_);
  }

 private:
  internal::TLDPtr* d_;
};

}  // namespace tlsdk
