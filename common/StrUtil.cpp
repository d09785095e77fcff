#include "common/StrUtil.h"
