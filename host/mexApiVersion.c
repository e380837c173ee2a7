/* The version export that every module built for the stand-in or for MATLAB
   carries: the host reads it after loading a module, to learn which release
   of the interface the module was built for. */
#include <stdint.h>

void mexfilerequiredapiversion(int32_t* builtByRelease, int32_t* targetApiVersion);

void mexfilerequiredapiversion(int32_t* builtByRelease, int32_t* targetApiVersion) {
  *builtByRelease = 131451; /* 0x2017B */
  *targetApiVersion = 0;
}
