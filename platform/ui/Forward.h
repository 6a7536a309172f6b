// Forward declarations of the headless display's types, so headers can name them without
// including each other.
#pragma once

namespace pf::ui {

class Alert;
struct Animation;
class AnimationDelegate;
class Application;
class ApplicationDelegate;
class BezierPath;
class Bitmap;
class Button;
class CollectionView;
class CollectionViewItem;
class ComboBox;
class Control;
class Drawing;
class GestureRecognizer;
class GraphicsContext;
class Image;
class ImageView;
class Layer;
class LayoutConstraint;
class Menu;
class MenuItem;
class Panel;
class Popover;
class PopUpButton;
class ProgressIndicator;
class Responder;
class Screen;
class ScrollView;
class SecureTextField;
class SegmentedControl;
class Slider;
class StackView;
class TableView;
class TextField;
class TextView;
class TrackingArea;
class UndoManager;
class View;
class ViewController;
class Window;
class WindowController;
struct Event;

} // namespace pf::ui
