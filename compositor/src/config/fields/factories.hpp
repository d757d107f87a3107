#pragma once
// Everything a schema table is built from.

#include "config/fields/checked_fields.hpp"
#include "config/fields/choice_fields.hpp"
#include "config/fields/leaf_fields.hpp"
#include "config/fields/table_fields.hpp"
