convert source.png -monochrome -compress none BMP3:bits1.bmp
