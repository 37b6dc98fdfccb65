// Source of the precompiled-header targets: the headers are the point.
