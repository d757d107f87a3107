#pragma once
// A stand-in root field list, built with the real factories over real
// records of the configuration, for driving the whole load while the section
// tables are not part of the root list.

#include "config/config.hpp"
#include "config/registry.hpp"

namespace halvoren::test {

const registry::Fields<Config>& sampleRootFields();

// Installs the sample list as the root list for the life of the object.
class SampleRootFields {
public:
    SampleRootFields();
    ~SampleRootFields();
};

} // namespace halvoren::test
