#pragma once
// Forwards to the shared helpers: HttpFetchTest.cpp still includes this name.
#include "support/Environment.h"
