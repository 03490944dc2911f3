#include "tests/platform/faults/PureVirtualCall.h"

class CHalfBuilt;
void CallSlot(CHalfBuilt* object);

class CHalfBuilt {
 public:
  CHalfBuilt() { CallSlot(this); }  // the derived part does not exist yet
  virtual ~CHalfBuilt() = default;
  virtual void Slot() = 0;
};

// Out of the optimiser's sight, so that the call goes through the object's table; the classes
// have external linkage so that their hierarchy is not known to be closed.
[[gnu::noinline]] void CallSlot(CHalfBuilt* object) { object->Slot(); }

class CWhole : public CHalfBuilt {
 public:
  void Slot() override {}
};

void MakeAPureVirtualCall() { CWhole whole; }
