// ExpiryAlertOwner: keeps each password-about-to-expire alert that the sign-in page made alive
// until its window closes, so its buttons still work after the page let go of it; the page
// makes a new one at every such sign-in. Main thread only.
#pragma once

#include <cstddef>
#include <memory>

class AlertWC;

namespace expiryAlertOwner {

// Holds `alert` until its window closes (released on the next turn of the main run loop).
void keep(const std::shared_ptr<AlertWC>& alert);
// How many are held now (tests).
std::size_t count();

} // namespace expiryAlertOwner
