// The fast path for every x86-64 processor: SSE2.
#define TESK_LANES_ISA sse2
#include "VoiceLanesPath.h"
