// Moved to controller/, the room both programs share; include "controller/SharedText.h".
#pragma once

#include "controller/SharedText.h"
