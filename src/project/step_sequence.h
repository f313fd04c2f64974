#pragma once
// Pure maths over the step sequences of actions, shared by the editing
// project's reaction edits and the reactive runtime. No state, no clock: the
// same input always gives the same output. Any thread.
#include "project/reaction_records.h"

// The sequence with every step's beats and time that are above 0 multiplied by
// the factor; every other field and the group structure stay. A factor that is
// not above 0, exactly 1 or not finite returns the sequence unchanged.
ActionSequence stretchActionSequence(ActionSequence sequence, double factor);
