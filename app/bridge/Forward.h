// Forward declarations of the conference engine bridge's classes, so headers can name them
// without including them.
#pragma once

class kpsdk;
class kpsdk_delegate;
class kpsdkReactive;
class RxKpsdkDelegateProxy;
