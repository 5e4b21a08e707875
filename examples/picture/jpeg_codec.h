// The JPEG codec's own headers, in the order that they need.
#pragma once

// Before <jpeglib.h>, which needs it.
#include <cstdio>
// After <cstdio>, which it needs.
#include <jpeglib.h>
// After <jpeglib.h>, which it needs.
#include <jerror.h>
