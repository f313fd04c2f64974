/*
 * Makes the shared registry with a deleter that checks the thread at release: it deletes directly
 * on the main thread and posts the deletion elsewhere.
 */
#include "project/theme_pattern_registry.h"

#include "platform/dispatch.h"

#include <cassert>

std::shared_ptr<TALVENThemePatternRegistry> TALVENThemePatternRegistry::create() {
  assert(isMainThread());
  return {new TALVENThemePatternRegistry, [](TALVENThemePatternRegistry* registry) {
            if (isMainThread())
              delete registry;
            else
              registry->deleteLater();  // runs in the main thread's event loop
          }};
}
