convert source.png -alpha on BMP:bits32.bmp
