  #  include <glib.h>
