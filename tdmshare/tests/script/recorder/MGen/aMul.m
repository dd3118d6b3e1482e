function varargout = aMul(model, varargin)
  varargout = record('aMul', model, varargin, nargout);
end
