#pragma once
// The programs of the product a test starts, of the flavour the test program
// is linked with: the plain build's, or the sanitized build's when the test
// runs in the sanitized flavour (one copy of the test code serves both).

namespace halvoren::test {

extern const char kBrivelwcProgram[];
// The directory QT_PLUGIN_PATH names for the style plug-in (its styles/ holds it).
extern const char kOstraPluginDir[];
extern const char kOstraGalleryProgram[];

} // namespace halvoren::test

#define BRIVELWC_BIN ::halvoren::test::kBrivelwcProgram
#define OSTRA_PLUGIN_DIR ::halvoren::test::kOstraPluginDir
#define OSTRA_GALLERY_BIN ::halvoren::test::kOstraGalleryProgram
