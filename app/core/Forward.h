// Forward declarations of the application core's classes, for headers that only name them.
#pragma once

class AppLog;
class BoolClass;
class DDlogWrapper;
class DispatchQueue;
class FileManager;
class InfoDictionary;
class KPUtils;
class LanguageTool;
class LogFolders;
class LogZip;
class Parameter;
class RollingFileSink;
class SignalHandler;
class StringClass;
class TransferData;
class UncaughtExceptionHandler;
class UtilsClass;
class WebLogTool;
class enumClass;
class toolsFile;
struct RollingFileRules;
enum class Immediately;
