// VideoHomeViewController: the methods that the call start, commands, events, layouts and chat
// fill in as they come. Until then each writes one "not yet" line and changes nothing.
#include "app/video/VideoHomeViewController.h"

