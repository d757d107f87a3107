/*
 * Gives three preprocessor macros one shared definition each, as constants the tests link against.
 */
#include "test_programs.hpp"

namespace halvoren::test {

const char kBrivelwcProgram[] = BRIVEL_TEST_BRIVELWC;
const char kOstraPluginDir[] = BRIVEL_TEST_OSTRA_PLUGIN_DIR;
const char kOstraGalleryProgram[] = BRIVEL_TEST_OSTRA_GALLERY;

} // namespace halvoren::test
