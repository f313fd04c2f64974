#include "project/pattern_params.h"

#include <type_traits>

// The record is read field by field from spatial.json and pattern definitions;
// it must stay a plain aggregate of floats in declaration order.
static_assert(std::is_aggregate_v<PatternParams>);
static_assert(sizeof(PatternParams) == 13 * sizeof(float));
