// Kept for files not yet moved to rom/FileIo.h, where ReplaceFile now lives.
#pragma once

#include "rom/FileIo.h"
