// Calls a pure virtual function, as a half-constructed object does.
#pragma once

void MakeAPureVirtualCall();
