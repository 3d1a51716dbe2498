#include "protocol-stack/tksdk/CoreUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
