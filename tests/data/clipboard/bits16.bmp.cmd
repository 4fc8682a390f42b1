convert source.png -define bmp:subtype=RGB565 BMP:bits16.bmp
