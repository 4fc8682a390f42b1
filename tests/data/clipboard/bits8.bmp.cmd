convert source.png -type palette -compress none BMP3:bits8.bmp
