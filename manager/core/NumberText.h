// Moved to controller/, the room both programs share; include "controller/NumberText.h".
#pragma once

#include "controller/NumberText.h"
